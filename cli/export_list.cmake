# Writes the dynamic list of the program: the names the window and export
# module leaves undefined, which the program's copy of the core must give it.
# Names the program does not define (the C library's, Qt's) change nothing.
#   cmake -DNM=nm -DMODULE=vidro-gui.so -DOUT=vidro.dynamic-list -P export_list.cmake
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D --undefined-only ${MODULE} failed: ${status}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  # "                 U name@VERSION" or "                 w name"
  if(line MATCHES "^ *[Uvw] +([^@ ]+)")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "/* Made by cli/export_list.cmake from ${MODULE}. */\n{\n")
foreach(name IN LISTS names)
  string(APPEND text "  \"${name}\";\n")
endforeach()
string(APPEND text "};\n")
# Rewritten only when it changes, so that the program is linked again only then.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")
