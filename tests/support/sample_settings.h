// Test support: the sample configuration that scripts/run writes into a new product
// prefix (scripts/sample-settings.reg), loaded into the plug-in's state.
#pragma once

// Stores the sample's values in the settings key of a scratch registry and loads them
// with LoadSettings; the scratch keys are gone afterwards. Fails the test when the file
// cannot be read.
void LoadSampleConfiguration();
