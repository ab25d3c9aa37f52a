piaoantong_test(TestNameLists reference/TestNameLists.cpp)
piaoantong_test(TestProducts reference/TestProducts.cpp)
piaoantong_test(TestStudents reference/TestStudents.cpp)
piaoantong_test(TestUsers reference/TestUsers.cpp)
