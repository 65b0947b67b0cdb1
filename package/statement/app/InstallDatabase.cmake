# cmake -DSOURCE=<built database> -DTARGET=<installed database> -P InstallDatabase.cmake
#
# Puts the built database in place. An installed database that differs (it
# holds the user's statements) is kept as <TARGET>.<time>.bak first; the new
# file is copied beside the target and renamed over it, so the target is
# always a whole file.
if(NOT EXISTS "${SOURCE}")
  message(FATAL_ERROR "No database at ${SOURCE}")
endif()
get_filename_component(folder "${TARGET}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
if(EXISTS "${TARGET}")
  file(SHA256 "${SOURCE}" new_hash)
  file(SHA256 "${TARGET}" old_hash)
  if(new_hash STREQUAL old_hash)
    file(TOUCH_NOCREATE "${TARGET}")
    return()
  endif()
endif()
file(COPY_FILE "${SOURCE}" "${TARGET}.new")
if(EXISTS "${TARGET}")
  string(TIMESTAMP stamp "%Y%m%d-%H%M%S")
  set(backup "${TARGET}.${stamp}.bak")
  set(n 1)
  while(EXISTS "${backup}")
    math(EXPR n "${n} + 1")
    set(backup "${TARGET}.${stamp}-${n}.bak")
  endwhile()
  file(RENAME "${TARGET}" "${backup}")
  message(STATUS "The previous PenwickDB.mdb is kept as ${backup}")
endif()
file(RENAME "${TARGET}.new" "${TARGET}")
