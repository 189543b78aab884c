# The constituents, input drivers, clipboard and tooltip service of the
# control library: the static library dtm_controls_parts. Included by the
# build of the controls (and by its test folder when that comes first).
include_guard(GLOBAL)

add_library(dtm_controls_parts STATIC
  ${CMAKE_SOURCE_DIR}/controls/common/Clipboard.cpp
  ${CMAKE_SOURCE_DIR}/controls/common/Constituent.cpp
  ${CMAKE_SOURCE_DIR}/controls/common/ConstituentDate.cpp
  ${CMAKE_SOURCE_DIR}/controls/common/ConstituentElements.cpp
  ${CMAKE_SOURCE_DIR}/controls/common/ConstituentList.cpp
  ${CMAKE_SOURCE_DIR}/controls/common/ConstituentText.cpp
  ${CMAKE_SOURCE_DIR}/controls/common/ConstituentTree.cpp
  ${CMAKE_SOURCE_DIR}/controls/common/InputDriver.cpp
  ${CMAKE_SOURCE_DIR}/controls/common/Tooltip.cpp)
target_link_libraries(dtm_controls_parts PUBLIC platform PRIVATE FieldbusLib)
# The chart viewer shows pictures of the control runtime (DtmControlsHost).
target_sources(dtm_controls_parts PRIVATE ${CMAKE_SOURCE_DIR}/controls/common/ChartViewer.cpp)
# The trend charts' option buttons, scroll bars, timers and bitmaps.
target_sources(dtm_controls_parts PRIVATE ${CMAKE_SOURCE_DIR}/controls/common/ChartConstituents.cpp)
find_package(PkgConfig REQUIRED)
pkg_check_modules(DTM_PARTS_CAIRO REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(dtm_controls_parts PRIVATE PkgConfig::DTM_PARTS_CAIRO)
target_link_libraries(dtm_controls_parts PUBLIC DtmControlsHost)
