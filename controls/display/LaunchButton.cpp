/*
 * Implements two push buttons that start a DTM function when clicked, on top of one shared core.
 * StartButton makes the inner button and routes its click through an error trap to the Clicked of
 * the concrete button, which calls the DTM object or the container. InitControl supplies the DTM
 * object, the texts and the logger. The setters store a value, pass it to the inner button where
 * it shows, and notify; loading from a property bag and automation calls use these same setters.
 * The appearance helpers and the member template keep the common properties of both buttons in one
 * place.
 */
#include "controls/display/LaunchButton.h"

#include <span>
#include <utility>

#include "controls/common/DataControlBase.h"
#include "controls/common/ErrorTrap.h"
#include "controls/library/ControlClasses.h"

namespace controls {

using DtmControls::Variant;

// The window background colour the inner button starts with.
inline constexpr OleColor kCommandButtonBackColor = 0x80000005;

// Types 0 and 1 go to the DTM object and type 2 to the container, so only the object that is used
// has to be there. For example type 1 with id 42 calls OpenDialogActiveXControl(42), and a missing
// container does not matter.
void LaunchDtmFunction(LONG launchType, LONG functionId, IGenericDtm* dtm, IDtmContainerControl* container) {
  // Tested before the objects, so a type outside 0 to 2 does nothing even when neither object is
  // set.
  if (launchType < 0 || launchType > 2) return;
  if (launchType == 2) {
    if (container == nullptr) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
    DtmControls::RaiseIfFailed(container->LaunchUI(functionId));
    return;
  }
  if (dtm == nullptr) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
  DtmControls::RaiseIfFailed(launchType == 0 ? dtm->OpenActiveXControl(functionId)
                                             : dtm->OpenDialogActiveXControl(functionId));
}

// ---- the shared push button ------------------------------------------------------------------

void CommandButtonCore::StartButton() {
  // The kind requested is what makes the static_cast valid. The size given is only a start:
  // LayoutButton fits the button to the control's own window at the end.
  command1_.reset(static_cast<PushButtonElement*>(
      CreateConstituent(ConstituentKind::PushButton, OwnWindow(), RECT{0, 0, 97, 25}, 1, L"Command1").release()));
  if (!command1_) throw DtmControls::RuntimeError(DtmControls::kErrInternal, L"The button cannot be made");
  command1_->SetCaption(L"");
  command1_->SetBackColor(kCommandButtonBackColor);
  // The trap keeps an error of Clicked inside the handler and logs it. The logger is read at the
  // time of the click, so the one that InitControl installs later is used.
  command1_->Events().Click = [this] { DtmControls::TrapErrorsOn(logger_, L"Command1_Click", [&] { Clicked(); }); };
  // The tooltip is rebuilt whenever the button gets the focus, which is how a text stored by
  // PutToolTipText reaches the screen.
  command1_->Events().GotFocus = [this] { UpdateTooltip(); };
  LayoutButton();
}

void CommandButtonCore::StopButton() {
  logger_ = DtmControls::Logger();
  // The tooltip is attached to the inner button, so it is taken down while that button still
  // exists.
  if (tooltip_) tooltip_->Destroy();
  tooltip_.reset();
  command1_.reset();
}

int CommandButtonCore::WidthTwips() {
  CWnd& own = OwnWindow();
  // Without a window the size is 0, which callers get instead of an error.
  return own.m_hWnd != nullptr ? PixelsToTwips(platform::ui::WindowRectInParent(own).Width()) : 0;
}

int CommandButtonCore::HeightTwips() {
  CWnd& own = OwnWindow();
  return own.m_hWnd != nullptr ? PixelsToTwips(platform::ui::WindowRectInParent(own).Height()) : 0;
}

void CommandButtonCore::ResizeTwips(int widthTwips, int heightTwips) {
  CWnd& own = OwnWindow();
  if (own.m_hWnd == nullptr) return;
  const RECT r = platform::ui::WindowRectInParent(own);
  // Rounded up to whole pixels, so the window is never smaller than asked. With 15 twips to the
  // pixel, 1000 twips give (1000 + 14) / 15 = 67 pixels.
  own.MoveWindow(r.left, r.top, (widthTwips + kTwipsPerPixel - 1) / kTwipsPerPixel,
                 (heightTwips + kTwipsPerPixel - 1) / kTwipsPerPixel);
  LayoutButton();
}

void CommandButtonCore::LayoutButton() {
  if (!command1_ || OwnWindow().m_hWnd == nullptr) return;
  int width = WidthTwips();
  int height = HeightTwips();
  // Decided before the two limits are applied, because afterwards the values no longer tell
  // whether the window was too small. The limits differ in form: a height of 100 or less becomes
  // 150, and a width below 500 becomes 500, so a height of 120 is left alone.
  const bool grow = height <= 100 || width < 500;
  if (height <= 100) height = 150;
  if (width < 500) width = 500;
  if (grow) {
    CWnd& own = OwnWindow();
    const RECT r = platform::ui::WindowRectInParent(own);
    // Rounding up matters here: at 15 twips to the pixel, 500 twips become 34 pixels or 510 twips.
    // Rounding down would give 495, still under the limit, and the next layout would grow the
    // window again.
    own.MoveWindow(r.left, r.top, (width + kTwipsPerPixel - 1) / kTwipsPerPixel,
                   (height + kTwipsPerPixel - 1) / kTwipsPerPixel);
  }
  // The size is read back from the window instead of using width and height, so the button covers
  // the pixels the window really got.
  command1_->MoveTwips(0, 0, WidthTwips(), HeightTwips());
}

void CommandButtonCore::InitControl(IGenericDtm* dtm) {
  // The DTM object goes to the resources before the caption is put, since the caption is looked up
  // through them.
  dtm_ = dtm;
  resources_.SetGenericDtm(dtm);
  logger_ = DtmControls::Log::CreateLogger(dtm, loggerName_);
  // Assigns the name to itself; what the call adds is the change notification.
  PutName(name_);
  // The key kept from before the DTM object was known is localised now.
  PutCaption(captionKey_);
  // The launch button gets its tooltip here, while the function button turns this off and waits
  // for the first focus.
  if (tooltipAtInit_) UpdateTooltip();
}

void CommandButtonCore::PutGenericDtm(IGenericDtm* dtm) {
  // Changes the object a click calls, but neither the resources nor the logger. InitControl is the
  // call that renews all three.
  dtm_ = dtm;
  NotifyProperty(L"IDtmControl_GenericDtm");
}

void CommandButtonCore::PutContainer(IDtmContainerControl* container) {
  // A launch of type 2 needs this object; the other launches go through the DTM object.
  container_ = container;
  NotifyProperty(L"IDtmControl_DtmContainer");
}

void CommandButtonCore::PutDataMode(LONG mode) {
  // Only kept, saved and reported: neither button consults it on a click.
  dataMode_ = mode;
  NotifyProperty(L"IDtmControl_DataMode");
}

void CommandButtonCore::PutName(const std::wstring& name) {
  name_ = name;
  NotifyProperty(L"IDTMControl_Name");
}

bool CommandButtonCore::Enable() {
  // The inner button is asked first, as it holds the state in effect. The stored flag answers
  // while there is no button, and is brought up to date here.
  if (command1_) enabled_ = command1_->Enabled();
  return enabled_;
}

void CommandButtonCore::PutEnable(bool enable) {
  // Stored even without a button, so the value is not lost, though StartButton itself does not
  // apply it.
  enabled_ = enable;
  if (command1_) command1_->SetEnabled(enable);
  NotifyProperty(L"IDtmControl_Enable");
}

void CommandButtonCore::PutVisible(bool visible) {
  visible_ = visible;
  // Hides the inner button, not the control's own window. UpdateTooltip reads the same flag.
  if (command1_) command1_->SetVisible(visible);
  NotifyProperty(L"IDtmControl_Visible");
}

void CommandButtonCore::PutCaption(const std::wstring& key) {
  // The key and the shown text are kept apart: the property returns and saves the key, while the
  // button shows its localised text.
  captionKey_ = key;
  if (command1_) command1_->SetCaption(resources_.GetResourceString(key));
  NotifyProperty(L"IDTMControl_Caption");
}

void CommandButtonCore::PutToolTipText(const std::wstring& key) {
  // Stores the key only. A tooltip already on the button keeps its old text until UpdateTooltip
  // runs again.
  tooltipKey_ = key;
  NotifyProperty(L"ToolTipText");
}

void CommandButtonCore::UpdateTooltip() {
  if (!tooltip_) tooltip_ = std::make_unique<cTooltip>();
  // The old tooltip goes before the test below, so a button that has been hidden loses its tooltip
  // instead of keeping a stale one.
  tooltip_->Destroy();
  // Hidden buttons get no tooltip unless tooltipWhenHidden_ is set, as the function button does.
  // Without an inner button there is nothing to attach it to.
  if ((!visible_ && !tooltipWhenHidden_) || !command1_) return;
  const std::wstring text = resources_.GetResourceString(tooltipKey_);
  DtmControls::TrapTooltipErrors(logger_, tooltipKind_, [&] {
    tooltip_->Create(OwnWindow());
    std::int32_t maxWidth = 400, visibleTime = 10000, delayTime = 500;
    tooltip_->SetMaxWidth(maxWidth);
    tooltip_->SetVisibleTime(visibleTime);
    tooltip_->SetDelayTime(delayTime);
    // Comes after Create, which makes the tooltip this button is added to, and after the width and
    // time settings.
    tooltip_->AddControl(*command1_, text, false);
  });
}

void CommandButtonCore::ReadButtonProperties(DtmControls::PropertyBag& bag) {
  // Read through the setters, so the inner button follows and the notifications go out. The
  // defaults must stay equal to those in WriteButtonProperties, or a value left out on saving
  // would come back changed.
  PutName(bag.ReadProperty(L"IDTMControl_Name", Variant::Text(L"")).ToText());
  PutEnable(bag.ReadProperty(L"IDtmControl_Enable", Variant::Boolean(true)).ToBool());
  PutVisible(bag.ReadProperty(L"IDtmControl_Visible", Variant::Boolean(true)).ToBool());
  PutCaption(bag.ReadProperty(L"IDTMControl_Caption", Variant::Text(L"")).ToText());
}

void CommandButtonCore::WriteButtonProperties(DtmControls::PropertyBag& bag) {
  bag.WriteProperty(L"IDTMControl_Name", Variant::Text(name_), Variant::Text(L""));
  // Calls Enable() instead of using the flag, so the state of the inner button itself is what gets
  // saved.
  bag.WriteProperty(L"IDtmControl_Enable", Variant::Boolean(Enable()), Variant::Boolean(true));
  bag.WriteProperty(L"IDtmControl_Visible", Variant::Boolean(visible_), Variant::Boolean(true));
  // The key, so that the saved button shows the language it is loaded under.
  bag.WriteProperty(L"IDTMControl_Caption", Variant::Text(captionKey_), Variant::Text(L""));
}

// The inner button's properties the control keeps, in stored order after
// the tooltip text, with their defaults.
std::span<const std::pair<const wchar_t*, Variant>> CommandButtonKeptAfterTip() {
  // Static, because the returned span only points at the array and is used after the return.
  // Reading and writing both walk this one list, which keeps their names, order and defaults
  // alike.
  static const std::pair<const wchar_t*, Variant> kept[] = {
      {L"CausesValidation", Variant::Boolean(true)}, {L"OLEDropMode", Variant::Integer(0)},
      {L"RightToLeft", Variant::Boolean(false)}};
  return kept;
}

// The properties after the launch settings, the same for both buttons.
void ReadCommandButtonAppearance(CommandButtonCore& core, PushButtonElement* button, DtmControls::PropertyBag& bag) {
  if (button) {
    // The bag holds a signed long, so the colour is cast on the way in and out: 0x80000005 is
    // stored as -2147483643 and gives the same bits back.
    button->SetBackColor(static_cast<OleColor>(
        bag.ReadProperty(L"BackColor", Variant::Long(static_cast<LONG>(kCommandButtonBackColor))).ToLong()));
    button->SetAppearance(bag.ReadProperty(L"Appearance", Variant::Integer(1)).ToInteger());
  }
  // The default is a new font object made from the host's font, so a button saved without a font
  // follows its surroundings. The button may be null here, unlike for the colour above.
  core.FontHolder().Put(
      bag.ReadProperty(L"Font", Variant(com::Variant::Unknown(DtmControls::MakeStdFont(core.HostFont()).get()))),
      button);
  // These two are stored ahead of the tooltip text, so they stand outside the list that follows
  // it.
  core.PutKeptProperty(L"MousePointer", bag.ReadProperty(L"MousePointer", Variant::Integer(0)));
  core.PutKeptProperty(L"MouseIcon", bag.ReadProperty(L"MouseIcon", Variant()));
  core.PutToolTipText(bag.ReadProperty(L"ToolTipText", Variant::Text(L"")).ToText());
  for (const auto& [name, initial] : CommandButtonKeptAfterTip())
    core.PutKeptProperty(name, bag.ReadProperty(name, initial));
}

void WriteCommandButtonAppearance(CommandButtonCore& core, PushButtonElement* button, DtmControls::PropertyBag& bag) {
  if (button) {
    bag.WriteProperty(L"BackColor", Variant::Long(static_cast<LONG>(button->BackColor())),
                      Variant::Long(static_cast<LONG>(kCommandButtonBackColor)));
    bag.WriteProperty(L"Appearance", Variant::Integer(button->Appearance()), Variant::Integer(1));
  }
  // No default is passed, unlike for the other properties, so there is no value the font could be
  // compared with.
  bag.WriteProperty(L"Font", Variant(com::Variant::Unknown(core.FontHolder().Object(core.HostFont()).get())),
                    std::nullopt);
  const Variant pointer = core.KeptProperty(L"MousePointer");
  // An empty value means the property was never put; its default is written in that case, so the
  // bag gets an integer and not an empty value.
  bag.WriteProperty(L"MousePointer", pointer.IsEmpty() ? Variant::Integer(0) : pointer, Variant::Integer(0));
  bag.WriteProperty(L"MouseIcon", core.KeptProperty(L"MouseIcon"), Variant());
  bag.WriteProperty(L"ToolTipText", Variant::Text(core.ToolTipKey()), Variant::Text(L""));
  for (const auto& [name, initial] : CommandButtonKeptAfterTip()) {
    // The same rule as for the pointer: what was never put is written as its default from the
    // list.
    const Variant value = core.KeptProperty(name);
    bag.WriteProperty(name, value.IsEmpty() ? initial : value, initial);
  }
}

Variant CommandButtonCore::KeptProperty(const std::wstring& name) const {
  // An unknown name gives an empty value and adds no entry, and the writers above rely on that to
  // tell "never put" from a real value.
  auto found = kept_.find(name);
  return found == kept_.end() ? Variant() : found->second;
}

void CommandButtonCore::PutKeptProperty(const std::wstring& name, const Variant& value) {
  // These properties are held for the host and the property bag only; the inner button is not
  // touched.
  kept_[name] = value;
  NotifyProperty(name.c_str());
}

template <class Control>
DtmControls::MemberTable<Control> CommandButtonMembers() {
  using C = Control;
  using V = Variant;
  // Filled once for each button type. The lambdas capture nothing and get the control as an
  // argument, so one table can serve all instances of that type.
  DtmControls::MemberTable<C> t;
  t.Property(L"IDtmControl_DataMode", [](C& c) { return V::Long(c.DataMode()); },
             [](C& c, const V& v) { c.PutDataMode(v.ToLong()); })
      .Property(L"IDtmControl_DtmContainer", [](C& c) { return DataControlObjectValue(c.Container()); },
                [](C& c, const V& v) {
                  com::ComPtr<IDtmContainerControl> container;
                  // The result of the query is not checked: no object, or one without this
                  // interface, puts a null container. Init below is stricter and raises a type
                  // mismatch.
                  if (auto unknown = DataControlUnknownOf(v))
                    unknown->QueryInterface(uuidof<IDtmContainerControl>(), container.OutVoid());
                  c.PutContainer(container.get());
                })
      .Property(L"IDtmControl_GenericDtm", [](C& c) { return DataControlObjectValue(c.GenericDtm()); },
                [](C& c, const V& v) {
                  com::ComPtr<IGenericDtm> dtm;
                  if (auto unknown = DataControlUnknownOf(v))
                    unknown->QueryInterface(uuidof<IGenericDtm>(), dtm.OutVoid());
                  c.PutGenericDtm(dtm.get());
                })
      .Property(L"IDtmControl_Enable", [](C& c) { return V::Boolean(c.Enable()); },
                [](C& c, const V& v) { c.PutEnable(v.ToBool()); })
      .Property(L"IDtmControl_Visible", [](C& c) { return V::Boolean(c.Visible()); },
                [](C& c, const V& v) { c.PutVisible(v.ToBool()); })
      .Property(L"IDtmControl_Name", [](C& c) { return V::Text(c.Name()); },
                [](C& c, const V& v) { c.PutName(v.ToText()); })
      .Property(L"IDTMControl_Caption", [](C& c) { return V::Text(c.CaptionKey()); },
                [](C& c, const V& v) { c.PutCaption(v.ToText()); })
      .Property(L"ToolTipText", [](C& c) { return V::Text(c.ToolTipKey()); },
                [](C& c, const V& v) { c.PutToolTipText(v.ToText()); })
      .Method(L"IDTMControl_Init",
              [](C& c, std::vector<V>& a) {
                if (a.size() != 1) throw DtmControls::RuntimeError(DtmControls::kErrInvalidProcedureCall);
                com::ComPtr<IGenericDtm> dtm;
                // A value without an object is accepted and initialises the control with a null
                // DTM object. Only an object of the wrong kind raises, and it does so before
                // anything has changed.
                if (auto unknown = DataControlUnknownOf(a[0])) {
                  if (FAILED(unknown->QueryInterface(uuidof<IGenericDtm>(), dtm.OutVoid())))
                    throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
                }
                c.InitControl(dtm.get());
                return V();
              })
      .Method(L"IDTMControl_IsError",
              [](C& c, std::vector<V>&) {
                // The answer is the same false each time; the work is in the side effect, which
                // logs a pending error and clears it.
                DtmControls::LogAndClearPendingError(c.ControlLogger());
                return V::Boolean(false);
              })
      .Method(L"IDTMControl_ErrorString", [](C&, std::vector<V>&) { return V::Text(L""); });
  // The inner button's appearance, font and pointer.
  auto button = [](C& c) -> PushButtonElement& {
    // The colour and appearance members go straight to the inner button, so without one they raise
    // "object not set" instead of using a null pointer.
    if (!c.Command1()) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
    return *c.Command1();
  };
  AddPassThrough(t, L"BackColor", button, [](PushButtonElement& b) { return V::Long(static_cast<LONG>(b.BackColor())); },
                 [](PushButtonElement& b, const V& v) { b.SetBackColor(static_cast<OleColor>(v.ToLong())); });
  AddPassThrough(t, L"Appearance", button, [](PushButtonElement& b) { return V::Integer(b.Appearance()); },
                 [](PushButtonElement& b, const V& v) { b.SetAppearance(v.ToInteger()); });
  // The font accessor hands out the pointer as it is, null included, because the font is kept in
  // the holder and not only in the button.
  AddFontObject(t, [](C& c) -> ControlFont& { return c.FontHolder(); },
                [](C& c) -> Constituent* { return c.Command1(); });
  // The defaults repeat those used with the property bag; a change in one place has to be made in
  // the other as well.
  AddKeptProperties(t, {{L"MousePointer", V::Integer(0)},
                        {L"MouseIcon", V()},
                        {L"CausesValidation", V::Boolean(true)},
                        {L"OLEDropMode", V::Integer(0)},
                        {L"RightToLeft", V::Boolean(false)}});
  return t;
}

// ---- launch button -----------------------------------------------------------------------------

DTMLaunchButton::DTMLaunchButton()
    : CommandButtonObject(DtmControls::CLSID_DTMLaunchButton, kEventsIID, L"DTMLaunchButton", L"LaunchButton") {}

void DTMLaunchButton::PutFunctionId(LONG id) {
  // Stored without a check, as the id is simply passed on when the button is clicked.
  functionId_ = id;
  NotifyProperty(L"IDTMControl_FunctionID");
}

void DTMLaunchButton::PutLaunchType(LONG type) {
  // Any number is accepted here. One outside 0 to 2 makes the click do nothing, as
  // LaunchDtmFunction ignores it.
  launchType_ = type;
  NotifyProperty(L"IDtmControl_LaunchType");
}

// Both objects are passed even if null, since the launch type decides which of them is needed. An
// error raised there ends in the trap set by StartButton.
void DTMLaunchButton::Clicked() { LaunchDtmFunction(launchType_, functionId_, dtm_.get(), container_.get()); }

void DTMLaunchButton::ReadProperties(DtmControls::PropertyBag& bag) {
  // The shared properties come first, then the button's own, then the appearance. WriteProperties
  // keeps the same order and the same defaults.
  ReadButtonProperties(bag);
  PutFunctionId(bag.ReadProperty(L"IDTMControl_FunctionID", Variant::Long(0)).ToLong());
  PutLaunchType(bag.ReadProperty(L"IDtmControl_LaunchType", Variant::Long(0)).ToLong());
  PutDataMode(bag.ReadProperty(L"IDtmControl_DataMode", Variant::Long(2)).ToLong());
  ReadCommandButtonAppearance(*this, command1_.get(), bag);
}

void DTMLaunchButton::WriteProperties(DtmControls::PropertyBag& bag) {
  WriteButtonProperties(bag);
  bag.WriteProperty(L"IDTMControl_FunctionID", Variant::Long(functionId_), Variant::Long(0));
  bag.WriteProperty(L"IDtmControl_LaunchType", Variant::Long(launchType_), Variant::Long(0));
  bag.WriteProperty(L"IDtmControl_DataMode", Variant::Long(dataMode_), Variant::Long(2));
  WriteCommandButtonAppearance(*this, command1_.get(), bag);
}

const DtmControls::MemberTable<DTMLaunchButton>& DTMLaunchButton::Table() {
  using C = DTMLaunchButton;
  using V = Variant;
  static const DtmControls::MemberTable<C> table = [] {
    // Starts from a copy of the shared members and adds the two of its own, so a member common to
    // both buttons belongs in CommandButtonMembers.
    DtmControls::MemberTable<C> t = CommandButtonMembers<C>();
    t.Property(L"IDTMControl_FunctionID", [](C& c) { return V::Long(c.FunctionId()); },
               [](C& c, const V& v) { c.PutFunctionId(v.ToLong()); })
        .Property(L"IDtmControl_LaunchType", [](C& c) { return V::Long(c.LaunchType()); },
                  [](C& c, const V& v) { c.PutLaunchType(v.ToLong()); });
    return t;
  }();
  return table;
}

// ---- function button ---------------------------------------------------------------------------

DTMFunctionButton::DTMFunctionButton()
    : CommandButtonObject(DtmControls::CLSID_DTMFunctionButton, kEventsIID, L"DTMFunctionButton", L"DynamicTrend") {
  // No tooltip is made by InitControl for this button, only when it gets the focus, and then even
  // if the visible flag is off.
  tooltipAtInit_ = false;
  tooltipWhenHidden_ = true;
}

void DTMFunctionButton::PutModuleName(const std::wstring& text) {
  moduleName_ = text;
  NotifyProperty(L"IDTMControl_ModuleName");
}

void DTMFunctionButton::PutFunctionName(const std::wstring& text) {
  functionName_ = text;
  NotifyProperty(L"IDTMControl_FunctionName");
}

void DTMFunctionButton::PutFunctionData(const std::wstring& text) {
  functionData_ = text;
  NotifyProperty(L"IDTMControl_Data");
}

void DTMFunctionButton::Clicked() {
  // Only the DTM object is needed here; the container and the data mode play no part in this call.
  if (!dtm_) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
  // The temporary strings live until the end of the whole statement, so the pointers taken from
  // them stay valid during the call. The three texts are passed on unchanged, empty ones included.
  DtmControls::RaiseIfFailed(dtm_->DtmFunctionCall(com::Bstr(moduleName_).get(), com::Bstr(functionName_).get(),
                                                   com::Bstr(functionData_).get()));
}

void DTMFunctionButton::ReadProperties(DtmControls::PropertyBag& bag) {
  ReadButtonProperties(bag);
  // The texts go through the setters and are not interpreted on loading; they are first used when
  // the button is clicked.
  PutModuleName(bag.ReadProperty(L"IDTMControl_ModuleName", Variant::Text(L"")).ToText());
  PutFunctionName(bag.ReadProperty(L"IDTMControl_FunctionName", Variant::Text(L"")).ToText());
  PutDataMode(bag.ReadProperty(L"IDtmControl_DataMode", Variant::Long(2)).ToLong());
  PutFunctionData(bag.ReadProperty(L"IDTMControl_Data", Variant::Text(L"")).ToText());
  ReadCommandButtonAppearance(*this, command1_.get(), bag);
}

void DTMFunctionButton::WriteProperties(DtmControls::PropertyBag& bag) {
  // Writes in the order ReadProperties reads, with the data mode ahead of the function data.
  WriteButtonProperties(bag);
  bag.WriteProperty(L"IDTMControl_ModuleName", Variant::Text(moduleName_), Variant::Text(L""));
  bag.WriteProperty(L"IDTMControl_FunctionName", Variant::Text(functionName_), Variant::Text(L""));
  bag.WriteProperty(L"IDtmControl_DataMode", Variant::Long(dataMode_), Variant::Long(2));
  bag.WriteProperty(L"IDTMControl_Data", Variant::Text(functionData_), Variant::Text(L""));
  WriteCommandButtonAppearance(*this, command1_.get(), bag);
}

const DtmControls::MemberTable<DTMFunctionButton>& DTMFunctionButton::Table() {
  using C = DTMFunctionButton;
  using V = Variant;
  static const DtmControls::MemberTable<C> table = [] {
    DtmControls::MemberTable<C> t = CommandButtonMembers<C>();
    // The function data goes by the property name IDTMControl_Data, here as well as in the
    // property bag.
    t.Property(L"IDTMControl_ModuleName", [](C& c) { return V::Text(c.ModuleName()); },
               [](C& c, const V& v) { c.PutModuleName(v.ToText()); })
        .Property(L"IDTMControl_FunctionName", [](C& c) { return V::Text(c.FunctionName()); },
                  [](C& c, const V& v) { c.PutFunctionName(v.ToText()); })
        .Property(L"IDTMControl_Data", [](C& c) { return V::Text(c.FunctionData()); },
                  [](C& c, const V& v) { c.PutFunctionData(v.ToText()); })
        // The inner button's text as given, not localised.
        .Property(L"Caption", [](C& c) { return V::Text(c.Command1() ? c.Command1()->Caption() : L""); },
                  [](C& c, const V& v) {
                    // The text bypasses captionKey_, so it is not saved with the control, and the
                    // next PutCaption, including the one in InitControl, replaces it.
                    if (c.Command1()) c.Command1()->SetCaption(v.ToText());
                    c.NotifyProperty(L"Text");
                  });
    return t;
  }();
  return table;
}

}  // namespace controls
