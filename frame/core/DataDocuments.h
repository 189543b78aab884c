// The documents of the data folder that the DTM reads as it is made: its
// configuration (DtmConfiguration.xml), the template of a new offline data set
// (OffLineDataSourceTemplate.xml) and the fieldbus commands
// (FieldbusConfiguration.xml). A DTM that cannot read one of them only logs it
// and goes on without it, so that every later step fails for a reason that
// names something else (the project, the device); the frame therefore reads
// them first and says which one is damaged.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace frame {

struct UnreadableDocument {
  std::wstring name;  // the file name, as DtmDataDocuments() gives it
  // "PATH cannot be read (line L, column C): WHY", where the reading stopped and why.
  std::string description;
  // Only a new DTM instance needs it: a stored one takes its data set from
  // the project (the offline data set's template).
  bool onlyForNewInstances = false;
};

// The documents, by file name, in the order the DTM reads them.
const std::vector<std::wstring>& DtmDataDocuments();

// Those of the documents in `dataFolder` that are no whole XML document
// (missing, empty, cut short or garbled).
std::vector<UnreadableDocument> UnreadableDataDocuments(const std::filesystem::path& dataFolder);

}  // namespace frame
