target_sources(zepla_document PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DocumentMetadata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XmpPacket.cpp
)
