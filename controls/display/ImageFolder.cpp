#include "controls/display/ImageFolder.h"

#include "controls/common/ControlResources.h"
#include "controls/common/RuntimeError.h"
#include "platform/log.h"
#include "platform/win/paths.h"

namespace controls {

void ImageFolderPictures::SetDataFolder(std::wstring dataFolder) {
  dataFolder_ = std::move(dataFolder);
  loaded_.clear();
}

std::filesystem::path ImageFolderPictures::PathOf(const std::wstring& image) const {
  if (dataFolder_.empty()) throw DtmControls::RuntimeError(kErrPictureFileNotFound, L"File not found");
  if (image.empty() || image == L"." || image == L".." || image.find_first_of(L"/\\") != std::wstring::npos)
    throw DtmControls::RuntimeError(kErrPictureFileNotFound, L"Bad file name: " + image);
  // The DTM gives its data folder as the registry holds it, ending in a
  // backslash: the one path helper makes it native before the parts are joined.
  return platform::NativeFsPath(dataFolder_) / "images" / platform::Narrow(image);
}

std::shared_ptr<const PictureData> ImageFolderPictures::Load(const std::wstring& image) {
  const std::filesystem::path path = PathOf(image);
  auto found = loaded_.find(path);
  if (found == loaded_.end()) {
    std::string error;
    auto picture = DtmControls::LoadSharedImagePicture(path, &error);
    if (!picture) throw DtmControls::RuntimeError(kErrPictureFileNotFound, platform::Widen(error));
    found = loaded_.emplace(path, std::move(picture)).first;
  }
  return found->second;
}

}  // namespace controls
