# SPDX-License-Identifier: GPL-3.0-or-later
# Makes an empty task database from the schema when none is there.
# Never touches an existing file. Called with -DDB=... -DSCHEMA=... -DSQLITE3=...
if(EXISTS "${DB}")
  return()
endif()
set(tmp "${DB}.new")
file(REMOVE "${tmp}")
execute_process(COMMAND "${SQLITE3}" "${tmp}" INPUT_FILE "${SCHEMA}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${tmp}")
  message(FATAL_ERROR "could not make ${DB} from ${SCHEMA}")
endif()
file(RENAME "${tmp}" "${DB}")
message(STATUS "made an empty ${DB}")
