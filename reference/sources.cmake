# Reference data: the name lists, products, students and users.
target_sources(receiptdesk PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ListHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NameListHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProductHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudentHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserHelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ufrmBaseForm.cpp ${CMAKE_CURRENT_LIST_DIR}/ufrmBaseForm.ui
  ${CMAKE_CURRENT_LIST_DIR}/ufrmNameList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ufrmProduct.cpp ${CMAKE_CURRENT_LIST_DIR}/ufrmProduct.ui
  ${CMAKE_CURRENT_LIST_DIR}/ufrmStudent.cpp ${CMAKE_CURRENT_LIST_DIR}/ufrmStudent.ui
  ${CMAKE_CURRENT_LIST_DIR}/ufrmUser.cpp ${CMAKE_CURRENT_LIST_DIR}/ufrmUser.ui
)
target_include_directories(receiptdesk PUBLIC ${CMAKE_CURRENT_LIST_DIR})
