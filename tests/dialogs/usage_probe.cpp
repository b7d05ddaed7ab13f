// usage_probe: the usage report as the program makes it, from a program file that the test
// copies into a folder of its own (the folder is the program's folder). Prints the three
// time stamps afterwards.
#include <cstdio>

#include "mainwnd/dialogs/usage_report.h"

int main() {
    ReportUsage();
    std::printf("update=%d synchro=%d report=%d\n", GetUsageTime(kLastUpdateTime), GetUsageTime(kLastSynchroTime),
                GetUsageTime(kLastReportTime));
    return 0;
}
