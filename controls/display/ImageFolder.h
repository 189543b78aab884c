// The pictures of the "images" folder below the DTM's data folder, as the
// picture-showing controls load them by the file names of an enumeration.
// Only plain file names inside that folder are read: a name with a path
// separator, "." or ".." is refused, so configuration text never leads a
// read out of the folder. Each file is read once until the folder is set
// again, and the controls that show the same file share one decoded picture
// (LoadSharedImagePicture).
//
// Home thread: the user-interface thread of the owning control.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "controls/common/ConstituentKinds.h"

namespace controls {

// The run-time error of a file that is missing or cannot be read.
inline constexpr LONG kErrPictureFileNotFound = 53;

class ImageFolderPictures {
 public:
  // The DTM's data folder (empty: none known); forgets the files read.
  void SetDataFolder(std::wstring dataFolder);
  const std::wstring& DataFolder() const { return dataFolder_; }
  // The path of `image` in the images folder. Raises kErrPictureFileNotFound
  // without a data folder or for a name that is no plain file name.
  std::filesystem::path PathOf(const std::wstring& image) const;
  // The picture of `image`; raises kErrPictureFileNotFound as PathOf does and
  // for a file that is missing or no readable PNG.
  std::shared_ptr<const PictureData> Load(const std::wstring& image);

 private:
  std::wstring dataFolder_;
  std::map<std::filesystem::path, std::shared_ptr<const PictureData>> loaded_;
};

}  // namespace controls
