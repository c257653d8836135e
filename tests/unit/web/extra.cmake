# The tests decode what the web side compresses.
target_link_libraries(${target} PRIVATE PkgConfig::ZLIB)
