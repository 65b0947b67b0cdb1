# The floors of the system. Every library is a floor: its sources live in its
# own folders, and it may include headers only from those folders and from the
# floors it links, directly or through them. Before a floor compiles, a check
# reads its sources; an include from any other folder of the project (a floor
# above, or a sibling it does not link) fails the build with the line named.

set(KX_FLOOR_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckFloor.py)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# kx_floor(<target> DIRS <folders...> [SEPARATE <folders...>])
# Call after target_link_libraries. DIRS are folders from the top of the
# tree. Folders listed in SEPARATE (a subset of DIRS) may not include each
# other, though both belong to the floor.
function(kx_floor target)
  cmake_parse_arguments(F "" "" "DIRS;SEPARATE" ${ARGN})
  set(allowed ${F_DIRS})
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(ilinks ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS links ilinks)
    if(TARGET ${lib})
      get_target_property(below ${lib} KX_FLOOR_ALLOWED)
      if(below)
        list(APPEND allowed ${below})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(TARGET ${target} PROPERTY KX_FLOOR_ALLOWED ${allowed})

  set(files)
  foreach(dir IN LISTS F_DIRS)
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
