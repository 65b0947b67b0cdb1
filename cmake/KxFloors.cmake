# The floors of the system. Every library is a floor: its sources live in its
# own folders, and it may include headers only from those folders and from the
# floors it links, directly or through them. Before a floor compiles, a check
# reads its sources; an include from any other folder of the project (a floor
# above, or a sibling it does not link) fails the build with the line named.

set(KX_FLOOR_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckFloor.py)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The folders of the floors a target links, directly or through libraries
# that are no floor themselves.
function(_kx_floors_below target out)
  set(result)
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(ilinks ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS links ilinks)
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(floor ${lib} KX_FLOOR_ALLOWED)
    if(floor)
      list(APPEND result ${floor})
    elseif(NOT lib MATCHES "::")
      _kx_floors_below(${lib} deeper)
      list(APPEND result ${deeper})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# kx_floor(<target> DIRS <folders...> [SEPARATE <folders...>] [FILES <files...>])
# Call after target_link_libraries. DIRS are folders from the top of the
# tree. Folders listed in SEPARATE (a subset of DIRS) may not include each
# other, though both belong to the floor. FILES (relative to the calling
# folder) limits the check to those files, for a folder that holds several
# floors; without it every source in DIRS is checked.
function(kx_floor target)
  cmake_parse_arguments(F "" "" "DIRS;SEPARATE;FILES" ${ARGN})
  set(below)
  _kx_floors_below(${target} below)
  set(allowed ${F_DIRS} ${below})
  list(REMOVE_DUPLICATES allowed)
  set_property(TARGET ${target} PROPERTY KX_FLOOR_ALLOWED ${allowed})

  set(files)
  foreach(file IN LISTS F_FILES)
    list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  foreach(dir IN LISTS F_DIRS)
    if(F_FILES)
      break()
    endif()
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h
         ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.floor)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} ${KX_FLOOR_CHECK} --root ${PROJECT_SOURCE_DIR}
            --floor ${target} --allowed "${allowed}" --separate "${F_SEPARATE}"
            --stamp ${stamp} ${files}
    DEPENDS ${files} ${KX_FLOOR_CHECK}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_floor ALL DEPENDS ${stamp})
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    add_dependencies(${target} ${target}_floor)
  endif()
endfunction()
