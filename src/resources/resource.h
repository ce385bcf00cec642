// Resource ids of tickerlet.dll: strings, dialog templates and their controls.
#pragma once

#define IDS_PRODUCT_NAME 1  // "Tickerlet": window class name and title
#define IDS_TERMINATOR 2    // empty: its zero length word ends string 1 in place
