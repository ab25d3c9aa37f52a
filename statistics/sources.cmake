# Statistics: the queries and the exports are core (statistics/core/); the windows and their charts are not.
find_package(Qt6 REQUIRED COMPONENTS Charts)
target_sources(receiptcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/core/StatConditions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/StatQueries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core/StatExport.cpp
)
target_include_directories(receiptcore PUBLIC ${CMAKE_CURRENT_LIST_DIR}/core)
target_sources(receiptdesk PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/StatChart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatChartMarks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatWindowSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatConditionPanel.cpp ${CMAKE_CURRENT_LIST_DIR}/StatConditionPanel.ui
  ${CMAKE_CURRENT_LIST_DIR}/ufrmStatReceipt.cpp ${CMAKE_CURRENT_LIST_DIR}/ufrmStatReceipt.ui
  ${CMAKE_CURRENT_LIST_DIR}/ufrmStatSale.cpp ${CMAKE_CURRENT_LIST_DIR}/ufrmStatSale.ui
)
target_include_directories(receiptdesk PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(receiptdesk PUBLIC Qt6::Charts)
