# Each reader on inputs of n and 10 n units, measured in the same run: the
# ratio shows whether its time grows linearly.
if(TARGET picture_qt AND TARGET settings)
  quelmar_bench(NAME bench_reader_growth QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_reader_growth.cpp
                LIBS text settings picture picture_qt Qt6::Gui)
endif()
