# Reports on the queues of a private print scheduler: the client library is used directly too.
set(test_libraries mx_framework mx_datafiles mx_cups Cups::Cups)
