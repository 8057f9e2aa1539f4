# The tests that take longest, with their rough seconds on a loaded 8-core machine. ctest starts the
# costliest tests first, but a fresh build folder has no figures of its own yet: without these it would
# start them in the order they were found and wait for the last of them alone at the end of the run.
# Read by ctest after the test programs' own lists; a name that is no longer there is ignored.
set(zav_long_tests
    "CentralizationFaults.aProcessKilledAtAnyCallLosesNoSound" 30
    "CentralizationFaults.aFailedCallAtAnyPointLosesNothingAndLeavesNoTemporaries" 15
    "StudioSeparator.sixHundredSecondsAreSeparatedOneSegmentAtATime" 50
    "ProjectsFileTest.aWriteKilledAtAnyMomentLeavesAWholeFileAndNothingTheCleanUpMisses" 22
    "ProjectsLook.rendersTheWorkspaceWithSelectedCuesAndTheDetailsDialog" 18
    "ExplorerDetailsLook.rendersTheDetailsLightAndDark" 14
    "StateFilesKill.killAtAnyMomentLeavesTheOldOrTheNewFileAndTheNextStartNoTemporary" 13
    "ProjectsLook.rendersTheShareSheetAndTheImportPreview" 12
    "ProjectsLook.rendersTheGridTheListTheEmptyStateAndTheDetailPane" 12
    "ShellDialogsLook.rendersTheShellsDialogsLightAndDark" 11
    "StudioKilledOutput.aHundredKillsOfThePackageExportLeaveNothingAfterAStart" 21
    "ProjectShareKilled.aHundredKillsAtRandomMomentsLeaveNothingAfterAStart" 16
    "StudioKilledOutput.aHundredKillsAtRandomMomentsOfEachWriterLeaveNothingAfterAStart" 10
    "NativeSearchRanking.theWordTestsPreparedForAQueryAnswerAsThePlainOnes" 10
    "NativeSearchRanking.resultsAreTheSameWithAndWithoutThePrefilter" 10)
while(zav_long_tests)
    list(POP_FRONT zav_long_tests zav_long_test zav_long_test_seconds)
    set_tests_properties("${zav_long_test}" PROPERTIES COST ${zav_long_test_seconds})
endwhile()
