// The summary of a scan as one self-contained HTML page.
#pragma once

#include <string>

#include "tools/qvprobe/ScanSummary.h"

std::string ScanReportPage(const ScanSummary& aSummary);
