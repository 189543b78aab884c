#!/usr/bin/env python3
"""The layouts of the trend and thermocouple resistance screens.

Writes device/screens/TrendScreens.dlg: the sensor, differential and terminal
trends (a chart over the value, its unit and its two editable limits), the
thermocouple resistance screens of both sensors, the four statistical process
monitor screens with their large charts, and the launch screen of the
monitors. Each chart is a DTMMultiTrendControl whose control name is the
trend definition it draws (dtmTrendSection of data/DtmConfiguration.xml).

    python3 device/screens/layout/trend_screens.py         # writes the .dlg file
    python3 device/screens/layout/trend_screens.py --keys  # prints the label keys used
    python3 device/screens/layout/trend_screens.py --out DIR  # writes the .dlg file into DIR instead

Edit the tables here and run the script again rather than editing the .dlg.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
OUT = os.path.join(ROOT, "device", "screens", "TrendScreens.dlg")

CLSID = {
    "label": "{49C51D6F-2613-41F7-9887-FD2E58E67B62}",   # DtmStaticLabel
    "text": "{4605AEB8-9DCB-40BD-AE33-58373E4F04B0}",    # DTMDataTextBox
    "combo": "{B0FCA905-7C9A-4B4E-9C49-06B903B4610E}",   # DTMDataComboBox
    "check": "{877ADBB7-330F-4AD4-9B0B-305DDAAFBD98}",   # DTMDataCheckBox
    "value": "{55A88BB8-3953-4873-8070-FF5C51C955D6}",   # DTMDataLabel
    "picture": "{188FB8E1-B062-4B2B-A825-5D68D41DD17F}",  # DTMDataPictureButton
    "launch": "{A1D08595-CAF6-4B4F-9C44-AFD3C7551E21}",  # DTMLaunchButton
    "trend": "{B95A72BA-2977-41DD-ADE0-87A5E7145B85}",   # DTMMultiTrendControl
}

WIDTH, HEIGHT = 505, 361
KEYS = []


def extent(w, h):
    # Dialog units to HIMETRIC as the templates store them (1 du ~ 39.7 / 43 HIMETRIC).
    return [("_ExtentX", str(round(w * 39.69))), ("_ExtentY", str(round(h * 43.0)))]


class Dialog:
    def __init__(self, ident, comment):
        self.ident, self.comment, self.lines, self.next = ident, comment, [], 1001

    def cid(self, ident=None):
        if ident is not None:
            return ident
        self.next += 1
        return self.next - 1

    def activex(self, kind, x, y, w, h, props, ident=None):
        self.lines.append(f'  activex {self.cid(ident)} "{CLSID[kind]}" {x} {y} {w} {h}')
        for name, value in extent(w, h) + props:
            self.lines.append(f'    property {name} "{value}"')

    def group(self, ident, caption, x, y, w, h):
        self.lines.append(f'  groupbox {ident} "{caption}" {x} {y} {w} {h}')

    def static(self, text, x, y, w, h):
        self.lines.append(f'  static {self.cid()} "{text}" {x} {y} {w} {h}')

    def label(self, key, x, y, w=108, lines=1):
        # A label of two lines starts 4 higher, level with the top of the value beside it.
        KEYS.append(key)
        top, height = (y + 2, 10) if lines == 1 else (y - 2, 17)
        self.activex("label", x, top, w, height, [("IDtmControl_Name", key), ("BackColor", "-2147483633")])

    def box(self, item, x, y, w=70, editable=False, ident=None):
        props = [("IDTMDataControl_Name", item), ("IDTMDataControl_Value", ""), ("TextType", "0"), ("Alignment", "1")]
        if not editable:
            props += [("IDTMDataControl_Access", "0"), ("IDtmControl_Enable", "0")]
        self.activex("text", x, y, w, 13, props, ident)

    def choice(self, item, x, y, w=70):
        # A read-only drop-down list: an enumerated item shows its list's text.
        props = [("IDTMDataControl_Name", item), ("IDTMDataControl_Value", ""), ("IDTMDataControl_Access", "0"),
                 ("IDtmControl_Enable", "0")]
        self.activex("combo", x, y, w, 13, props)

    def unit(self, item, x, y, w=40):
        self.activex("value", x, y + 2, w, 10, [("IDTMDataControl_Name", item), ("IDTMDataControl_Value", ""),
                                                ("IDTMDataControl_CanSubscribe", "False"),
                                                ("ForeColor", "-2147483630")])

    def picture(self, item, x, y):
        self.activex("picture", x, y, 14, 14, [("IDTMDataControl_Name", item)])

    def check(self, item, caption, x, y, w=120):
        self.activex("check", x, y, w, 10, [("IDTMDataControl_Name", item), ("IDTMDataControl_Value", "0"),
                                            ("IDTMDataControlCaption_Text", caption),
                                            ("IDTMDataControl_Access", "0"), ("IDtmControl_Enable", "0"),
                                            ("ForeColor", "-2147483630")])

    def launch(self, key, function, kind, tooltip, x, y, w=150, online_only=False):
        KEYS.append(key)
        props = [("IDtmControl_Name", key), ("IDTMControl_Caption", key), ("IDTMControl_FunctionID", str(function)),
                 ("IDtmControl_LaunchType", str(kind)), ("ToolTipText", tooltip)]
        if online_only:
            props.append(("IDtmControl_DataMode", "0"))
        self.activex("launch", x, y, w, 16, props)

    def trend(self, name, x, y, w, h, ident=7105):
        # Live charts only: disabled offline (data mode 0).
        self.activex("trend", x, y, w, h, [("IDtmControl_Name", name), ("IDtmControl_DataMode", "0")], ident)

    def text(self):
        head = [f"# {line}" for line in self.comment.split("\n")]
        return "\n".join(head + [f'dialog {self.ident} "Dialog" 0 0 {WIDTH} {HEIGHT}', "  style 0x80C800C8",
                                 '  font 8 "MS Shell Dlg"'] + self.lines + ["end"])


# Sensor, differential and terminal trends: (template, class, value item, value key, unit item, lower, upper,
# status picture, status key).
VALUE_TRENDS = [
    (9711, "Sensor1Trend", "tb1_primary_value_1_value", "primary_value_1_value_desc",
     "tb1_primary_value_range_1_units_index_r_1", "tb1_float_Sensor1_Lower", "tb1_float_Sensor1_Upper",
     "imgPV1Status", "sensor1_status_label"),
    (9712, "Sensor2Trend", "tb1_primary_value_2_value", "primary_value_2_value_desc",
     "tb1_primary_value_range_2_units_index_r_2", "tb1_float_Sensor2_Lower", "tb1_float_Sensor2_Upper",
     "imgPV2Status", "sensor2_status_label"),
    (9713, "DiffTempTrend", "tb1_differential_temperature_value", "differential_temperature_value_desc",
     "tb1_differential_config_range_units_index_r_1", "tb1_float_Diff_lower", "tb1_float_Diff_upper",
     "imgDiffStatus", "differential_status_label"),
    (9714, "TermTempTrend", "tb1_secondary_value", "trend_terminal_temperature_desc",
     "tb1_secondary_value_range_units_index_r_1", "tb1_sv_lower", "tb1_sv_upper",
     "imgPV1Status", "terminal_status_label"),
]


def value_trend(ident, cls, value, key, unit, lower, upper, picture, status):
    d = Dialog(ident, f"{cls}: the chart of {value} with its lower and upper limit lines; the limits are edited\n"
                      "below the chart and written with Apply.")
    d.trend(value, 7, 7, 491, 262)
    rows = [(key, value, False), ("trend_lower_limit_desc", lower, True), ("trend_upper_limit_desc", upper, True)]
    for i, (label, item, editable) in enumerate(rows):
        y = 277 + i * 18
        d.label(label, 7, y)
        d.box(item, 119, y, 80, editable)
        d.unit(unit, 203, y)
    d.picture(picture, 257, 277)
    d.label(status, 277, 277, 205)
    return d


def tc_screen(ident, cls, sensor, function, tooltip):
    s = f"snsr{sensor}"
    d = Dialog(ident, f"{cls}: the thermocouple loop resistance of sensor {sensor}: its chart between the baseline and\n"
                      "the trigger level, the values in ohms, the diagnostic's status bits and the baseline reset.")
    d.group(7140, "Thermocouple Resistance Value (Ohms)", 7, 7, 491, 250)
    d.trend(f"tb1_tc_resistance_{s}_tc_resistance", 13, 19, 479, 232)
    d.group(7141, "Thermocouple Resistance Status", 7, 263, 491, 91)
    rows = [("Trigger_Level_label", f"tb1_tc_resistance_{s}_trigger_level", 2118),
            ("tc_resistance_desc", f"tb1_tc_resistance_{s}_tc_resistance", 2113),
            ("tc_baseline_value_desc", f"tb1_tc_resistance_{s}_baseline_value_new", 2112)]
    for i, (label, item, box) in enumerate(rows):
        y = 277 + i * 18
        d.label(label, 15, y)
        d.box(item, 127, y, 80, ident=box)
        d.static("Ohms", 211, y + 2, 30, 10)
    checks = [(f"tb1_{s}_Enabled_bit", "Enabled"), (f"tb1_{s}_Learning_bit", "Learning"),
              (f"tb1_{s}_Threshold_Exceeded_bit", "Threshold Exceeded")]
    for i, (item, caption) in enumerate(checks):
        d.check(item, caption, 257, 279 + i * 18)
    d.picture(f"imgResistance_{sensor}_Status", 385, 277)
    d.launch("reset_baseline_label", function, 2, tooltip, 385, 331, 105, online_only=True)
    d.label("thermocouple_status_label", 403, 277, 88)
    return d


def spm_screen(ident, cls, n, std_function, mean_function, std_box, mean_box):
    p = f"tb3_spm{n}"
    d = Dialog(ident, f"{cls}: statistical process monitor {n}: the charts of its standard deviation and mean with\n"
                      "their limit lines, the monitor's values and the buttons of the large charts. The charts\n"
                      "keep the width their plot area needs; the values stand at their right.")
    # The monitors' shared settings; the two enumerated ones show their list's text.
    # Labelled in the user's words (the screen is the monitor's: no item names, no monitor number).
    top = [("spm_active_label", "tb3_spm_active", 7, True), ("spm_monitoring_cycle_label",
                                                            "tb3_spm_monitoring_cycle", 172, False),
           ("spm_bypass_verification_label", "tb3_spm_bypass_verification", 337, True)]
    for key, item, x, enumerated in top:
        d.label(key, x, 5, 92)
        if enumerated:
            d.choice(item, x + 94, 5, 66)
        else:
            d.box(item, x + 94, 5, 50)
    groups = [(std_box, "Standard Deviation", 22, f"pv_spm{n}_chart1", 7105,
               ["stdev", "baseline_stdev", "stdev_change", "high_variation_lim", "low_dynamics_lim"],
               "STD_Larg_Chart_label", std_function, "Open the large chart of the standard deviation"),
              (mean_box, "Mean", 190, f"pv_spm{n}_chart2", 7106, ["mean", "baseline_mean", "mean_change", "mean_lim"],
               "Mean_Large_Chart_label", mean_function, "Open the large chart of the mean")]
    for box, caption, y, chart, chart_id, rows, key, function, tooltip in groups:
        d.group(box, caption, 7, y, 491, 164)
        d.trend(chart, 13, y + 11, 300, 148, ident=chart_id)
        for i, name in enumerate(rows):
            # The two longest labels wrap onto a second line beside their value.
            lines = 2 if name in ("baseline_stdev", "stdev_change") else 1
            d.label(f"spm_{name}_label", 319, y + 13 + i * 18, 100, lines)
            d.box(f"{p}_{name}", 421, y + 11 + i * 18, 70)
        d.launch(key, function, 1, tooltip, 341, y + 141, 150)
    return d


def large_chart(ident, cls, name, what):
    d = Dialog(ident, f"{cls}: the large chart of {what}.")
    d.trend(name, 7, 7, 491, 347)
    return d


def spm_launch():
    d = Dialog(9656, "SPMTrend: the buttons that open the screens of the four statistical process monitors.")
    d.label("spm_trend_screens_desc", 7, 7, 300)
    for i, function in enumerate((710, 712, 714, 716)):
        d.launch(f"Process_Monitor{i + 1}_label", function, 1, f"Open the screen of process monitor {i + 1}", 7,
                 27 + i * 22)
    return d


def dialogs():
    out = [value_trend(*row) for row in VALUE_TRENDS]
    out.append(tc_screen(9702, "Sensor1TC", 1, 3150, "reset_sensor1_baseline_value_help"))
    out.append(tc_screen(9727, "Sensor2TC", 2, 3170, "reset_sensor2_baseline_value_help"))
    out.append(spm_launch())
    monitors = [(9657, 318, 326, 7075, 7076), (9724, 320, 328, 7077, 7078), (9725, 322, 330, 7079, 7080),
                (9726, 324, 332, 7081, 7082)]
    for n, (ident, std_f, mean_f, std_box, mean_box) in enumerate(monitors, 1):
        out.append(spm_screen(ident, f"SPMCMTrend{n}", n, std_f, mean_f, std_box, mean_box))
    std_large = [9715, 9717, 9718, 9719]
    mean_large = [9716, 9720, 9721, 9723]
    for n in range(1, 5):
        out.append(large_chart(std_large[n - 1], f"SPMCMTrend{n}STDLarge", f"pv_spm{n}_chart1",
                               f"monitor {n}'s standard deviation"))
        out.append(large_chart(mean_large[n - 1], f"SPMCMTrend{n}MeanLarge", f"pv_spm{n}_chart2",
                               f"monitor {n}'s mean"))
    return out


def main():
    text = "\n".join(d.text() for d in dialogs()) + "\n"
    if "--keys" in sys.argv:
        print("\n".join(sorted(set(KEYS))))
        return
    out = OUT
    if "--out" in sys.argv:
        out = os.path.join(sys.argv[sys.argv.index("--out") + 1], os.path.basename(OUT))
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
