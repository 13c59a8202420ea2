# The recovery journal's cost: keystrokes, the UI thread's share of a write,
# and idle time, each beside the same without the journal.
quelmar_bench(NAME bench_journal QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_journal.cpp LIBS forms Qt6::Widgets)
