# The GL layer: the command table, typed calls, queries, refusals and texts.
kivo_sources(KIVO_SOURCES
  Ascii.cpp
  CommandTable.cpp
  ContextFeatures.cpp
  ContextQueries.cpp
  ExtensionList.cpp
  IndexCheck.cpp
  MissingEntryPoint.cpp
  PixelLayout.cpp
  Refusals.cpp
  RegistryCheck.cpp
  RegistryRevision.cpp
  StateValueCounts.cpp
  TableCalls.cpp
  Text.cpp
  ValueCounts.cpp)
