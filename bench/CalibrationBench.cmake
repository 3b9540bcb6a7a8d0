# SPDX-License-Identifier: MIT
# The Calibration window's entries and the library they drive (bench.cpp also reads the memory with it open).
target_sources(corvane-bench PRIVATE CalibrationBench.cpp MeasuredPdf.h)
target_link_libraries(corvane-bench PRIVATE corvane_calibration)
