#pragma once
// Patchdesk's start-up and shutdown sequence. The parts that belong to the window system
// (skin resources, the main window) are handed in, so the sequence itself has no GUI.
#include <functional>
#include <string>

struct StartupSeams {
    // The OEM resource folder to search before the built-in resources.
    std::function<void(const std::wstring& folder)> setOemResourceFolder;
    // Loads color sets, skins, styles and the string table.
    std::function<void()> loadSkinResources;
    // Called on a listener thread when a second instance asks this one to come forward.
    std::function<void()> onActivationRequest;
    // Runs the main window until it closes.
    std::function<void()> runMainWindow;
};

// The whole sequence; always returns 0, the program's only exit code.
int RunPatchdesk(const StartupSeams& seams);

// Names the sequence uses, for the tools and tests that talk to a running instance.
inline constexpr char kSingleInstanceName[] = "{E3F3829A-6385-4349-84F9-EE379F323473}";
