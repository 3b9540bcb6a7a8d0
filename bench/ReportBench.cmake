# SPDX-License-Identifier: MIT
# The gauge use report's entries and the library they drive.
target_sources(corvane-bench PRIVATE ReportBench.cpp)
target_link_libraries(corvane-bench PRIVATE corvane_report)
