# A folder of the tree is one static library: every .cpp and .h in it belongs to it, so that
# adding a file needs no edit here. LINKS names exactly what the folder uses; the libraries form
# layers (common, the console's core, pure folders, windows, programs) and must not depend on
# each other in a circle: parcoura_check_layers() fails the configure step on a cycle, and every
# library is linked once on its own with all of its objects, so that a use of a library that
# LINKS does not name fails the build.
function(parcoura_folder_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${excluded}$")
  endforeach()
  if(NOT sources)
    # A folder whose code is still to come is an empty library.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "// The code of this folder comes with a later stage of the console.\n")
    set(sources ${empty})
  endif()
  parcoura_library(${name} SOURCES ${sources} LINKS ${ARG_LINKS})
endfunction()

# A library of the tree from the given sources (see parcoura_folder_library).
function(parcoura_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  set_property(GLOBAL APPEND PROPERTY PARCOURA_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY PARCOURA_LINKS_${name} "${ARG_LINKS}")

  # Every object of the library with only what LINKS names: an undeclared use is an undefined
  # symbol here.
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_linkcheck.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "int main() { return 0; }\n")
  endif()
  add_executable(${name}_linkcheck ${stub})
  set_target_properties(${name}_linkcheck PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name}_linkcheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>" ${ARG_LINKS})
endfunction()

# Fails the configure step when the project's own libraries depend on each other in a circle.
function(parcoura_check_layers)
  get_property(libraries GLOBAL PROPERTY PARCOURA_LIBRARIES)
  foreach(library ${libraries})
    set(state_${library} 0)
  endforeach()
  foreach(library ${libraries})
    _parcoura_visit(${library} "")
  endforeach()
endfunction()

macro(_parcoura_visit library path)
  if(state_${library} EQUAL 1)
    message(FATAL_ERROR "Die Bibliotheken hängen im Kreis voneinander ab: ${path} -> ${library}")
  endif()
  if(NOT state_${library} EQUAL 2)
    set(state_${library} 1)
    get_property(links GLOBAL PROPERTY PARCOURA_LINKS_${library})
    set(_saved_links_${library} "${links}")
    foreach(next ${_saved_links_${library}})
      if(DEFINED state_${next})
        _parcoura_visit(${next} "${path} -> ${library}")
      endif()
    endforeach()
    set(state_${library} 2)
  endif()
endmacro()
