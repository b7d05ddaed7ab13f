/*
 * Builds the whole metrics page as one string from facts gathered beforehand, reading nothing
 * itself. Plain values go through Gauge, which writes the help, type and sample lines together.
 * Facts that could not be found are left out instead of being reported as zero.
 */
#include "cli/metrics_text.h"

namespace {

// A label value as the format quotes it: backslash, double quote and line feed escaped.
std::string LabelValue(const std::string& text) {
    // One pass over the input, so a backslash added by an escape is not escaped again: a"b becomes
    // a\"b.
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// The help text is written unescaped, so it must contain no line feed or backslash. With the value
// 1, the sample line of patchdesk_locked reads "patchdesk_locked 1".
void Gauge(std::string& out, const char* name, const char* help, long long value) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n" + name + " " +
           std::to_string(value) + "\n";
}

}  // namespace

std::string MetricsText(const InstallationFacts& f) {
    std::string out;
    Gauge(out, "patchdesk_last_sync_timestamp_seconds",
          "When the catalogue was last synchronized without a failing step (0: never).", f.lastSync);
    Gauge(out, "patchdesk_catalogue_records", "Patch files the catalogue knows.", f.records);
    Gauge(out, "patchdesk_requested_patches", "Patch files the management center's endpoints asked for.", f.requested.files);
    Gauge(out, "patchdesk_requested_missing_patches", "Requested patch files not downloaded.", f.missing.files);
    Gauge(out, "patchdesk_requested_missing_bytes", "Size of the requested patch files not downloaded.", f.missing.bytes);
    Gauge(out, "patchdesk_downloaded_patches", "Patch files downloaded or imported.", f.downloaded.files);
    Gauge(out, "patchdesk_downloaded_bytes", "Size of the patch files downloaded or imported.", f.downloaded.bytes);
    Gauge(out, "patchdesk_kb_folder_bytes", "Size of the files in the KB folder.", f.kbFiles.bytes);
    // Zero would read as a full disk, so an unknown amount gets no metric.
    if (f.freeBytes)
        Gauge(out, "patchdesk_kb_folder_free_bytes", "Free space of the KB folder's file system.",
              static_cast<long long>(*f.freeBytes));
    Gauge(out, "patchdesk_locked", "1 while a run works on the installation.", f.lockHeld ? 1 : 0);
    if (f.nightlyFound) {
        Gauge(out, "patchdesk_nightly_exit_code", "Exit status of the nightly job's last run.", f.nightlyExit);
        Gauge(out, "patchdesk_nightly_timestamp_seconds", "When the nightly job's last run ended.", f.nightlyFinished);
        // Written by hand because the samples carry labels and share a single HELP and TYPE
        // header, where Gauge would repeat it for each. A run without failures leaves just the
        // header.
        out += "# HELP patchdesk_nightly_failures Files that failed in the nightly job's last run, by step and reason.\n"
               "# TYPE patchdesk_nightly_failures gauge\n";
        for (const auto& [key, count] : f.nightlyFailures)
            out += "patchdesk_nightly_failures{step=\"" + LabelValue(key.first) + "\",reason=\"" + LabelValue(key.second) +
                   "\"} " + std::to_string(count) + "\n";
    }
    return out;
}
