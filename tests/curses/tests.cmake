set(test_libraries mx_curses)
