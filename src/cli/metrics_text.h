#pragma once
// The facts of an installation in the Prometheus text exposition format, for the node
// exporter's text-file collector: 'patchdesk-cli status --format prometheus', which the
// nightly job writes into the collector's folder.
#include <string>

#include "cli/installation_facts.h"

std::string MetricsText(const InstallationFacts& facts);
