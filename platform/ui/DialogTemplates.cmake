# dtm_add_dialog_templates(<target> <file>...)
# Compiles dialog template files (platform/ui/dialog_template.h describes the
# format) into <target>, so that the target's module finds them by id. The
# target must be a shared library or an executable (a static library's
# registration object could be left out by the linker).
set(DTM_EMBED_DIALOG_TEMPLATE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedDialogTemplate.cmake CACHE INTERNAL "")
function(dtm_add_dialog_templates target)
  foreach(file ${ARGN})
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE input)
    cmake_path(GET input FILENAME name)
    string(MAKE_C_IDENTIFIER "${target}_${name}" symbol)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/dialog_templates/${symbol}.cpp)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -DSOURCE=${name}
              -P ${DTM_EMBED_DIALOG_TEMPLATE_SCRIPT}
      DEPENDS ${input} ${DTM_EMBED_DIALOG_TEMPLATE_SCRIPT}
      COMMENT "Dialog templates ${name}")
    target_sources(${target} PRIVATE ${output})
  endforeach()
endfunction()

# dtm_add_bitmap_resource(<target> <id> <file.png>)
# Compiles a PNG picture into <target> as its bitmap <id>
# (platform/ui/bitmap_resource.h), found by module and id like the templates.
set(DTM_EMBED_BITMAP_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedBitmap.cmake CACHE INTERNAL "")
function(dtm_add_bitmap_resource target id file)
  cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE input)
  cmake_path(GET input FILENAME name)
  string(MAKE_C_IDENTIFIER "${target}_${id}_${name}" symbol)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/bitmaps/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -DSOURCE=${name} -DID=${id}
            -P ${DTM_EMBED_BITMAP_SCRIPT}
    DEPENDS ${input} ${DTM_EMBED_BITMAP_SCRIPT}
    COMMENT "Bitmap ${id} ${name}")
  target_sources(${target} PRIVATE ${output})
endfunction()
