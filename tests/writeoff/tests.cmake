set(test_libraries mx_writeoff)
