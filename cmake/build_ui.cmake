# Builds the embedded page in UI_DIR (npm run build writes UI_DIR/dist), first
# installing its packages when they are missing or older than the lock file.
#   cmake -DUI_DIR=... [-DNODE_DIR=...] -P build_ui.cmake
include(${CMAKE_CURRENT_LIST_DIR}/page_node.cmake)
find_program(NPM npm REQUIRED)
# npm keeps its own copy of the lock file in node_modules; an install older
# than the project's lock file is stale.
if(NOT EXISTS "${UI_DIR}/node_modules/.package-lock.json"
   OR "${UI_DIR}/package-lock.json" IS_NEWER_THAN "${UI_DIR}/node_modules/.package-lock.json")
  message(STATUS "Installing the page's packages (npm ci)")
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund
    WORKING_DIRECTORY "${UI_DIR}" INPUT_FILE /dev/null RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${UI_DIR}")
  endif()
endif()
execute_process(COMMAND ${NPM} run build
  WORKING_DIRECTORY "${UI_DIR}" INPUT_FILE /dev/null RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "npm run build failed in ${UI_DIR}")
endif()
