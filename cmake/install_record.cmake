# Writes the record of the install that has just placed its files, for
# kit_uninstall.cmake. Included by the kit's last install rule, with
#
#   KIT_INSTALLED_FILES   every file and link the rules place: a path
#                         relative to the prefix, or absolute
#   KIT_RECORD_DIR        the build tree, where the record goes
#
# The record is text, one line each:
#
#   destdir=<the DESTDIR of the install as an absolute path, or nothing>
#   prefix=<the prefix>
#   <the full path of each file as placed, DESTDIR included>
#
# A path is written whole, whatever it holds (";" included); no path has a
# line break (the kit's first install rule refuses such an install).

cmake_policy(VERSION 3.21)

if(CMAKE_INSTALL_COMPONENT)
  set(_kit_record "${KIT_RECORD_DIR}/install_record_${CMAKE_INSTALL_COMPONENT}.txt")
else()
  set(_kit_record "${KIT_RECORD_DIR}/install_record.txt")
endif()

# A relative DESTDIR starts from the directory the install runs in, which
# is the current source directory of an install script.
set(_kit_destdir "$ENV{DESTDIR}")
if(NOT _kit_destdir STREQUAL "" AND NOT IS_ABSOLUTE "${_kit_destdir}")
  set(_kit_destdir "${CMAKE_CURRENT_SOURCE_DIR}/${_kit_destdir}")
endif()
# Without trailing slashes ("/" is no DESTDIR at all), as the uninstall
# compares it.
string(REGEX REPLACE "/+$" "" _kit_destdir "${_kit_destdir}")

set(_kit_text "destdir=${_kit_destdir}\nprefix=${CMAKE_INSTALL_PREFIX}\n")
foreach(_kit_file IN LISTS KIT_INSTALLED_FILES)
  if(IS_ABSOLUTE "${_kit_file}")
    string(APPEND _kit_text "${_kit_destdir}${_kit_file}\n")
  else()
    string(APPEND _kit_text "${_kit_destdir}${CMAKE_INSTALL_PREFIX}/${_kit_file}\n")
  endif()
endforeach()
file(WRITE "${_kit_record}" "${_kit_text}")
message(STATUS "Recorded in ${_kit_record}")
