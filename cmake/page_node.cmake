# The Node the page is built with: the one scripts/setup_node brought into
# NODE_DIR because the system's is older than the page needs, else whatever
# `node` the path holds. npm and the page's tools find it first on the path.
if(NODE_DIR AND EXISTS "${NODE_DIR}/bin/node")
  set(ENV{PATH} "${NODE_DIR}/bin:$ENV{PATH}")
  execute_process(COMMAND "${NODE_DIR}/bin/node" --version
    OUTPUT_VARIABLE page_node_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  message(STATUS "Building the page with Node ${page_node_version} from ${NODE_DIR}")
endif()
