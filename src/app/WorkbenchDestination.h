#pragma once

namespace tavo {

// The places of the main window (the workbench) that the shell opens: from the status menu,
// at launch, on reopen. The workbench turns each into its section and page.
enum class WorkbenchDestination {
    home,
    meetings,
    voiceStudio,
    history,
    audioFile,
    personalization,
    dictionary,
    models,
    settings,
    checkup,
    footprints,
    about,
};

} // namespace tavo
