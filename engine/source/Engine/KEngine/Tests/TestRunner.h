#pragma once
// The built-in test suite: started from the command line instead of the game, it drives fresh
// engines through their real start-up, main loop and shutdown.

// Runs the suite when the command line asks for it ("--run-all-tests" first, or "--break",
// "--list-tests", "--list-reporters" anywhere); may blank argv[1]. False when it did not run.
bool TryRunTests(int argc, const char** argv, int& result);
