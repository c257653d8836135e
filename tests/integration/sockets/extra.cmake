# Tests that put clients and servers into network namespaces of their own.
target_sources(${target} PRIVATE ${dir}/../services/NetnsThread.cpp)
