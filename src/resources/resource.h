// Resource ids of tickerlet.dll: strings, dialog templates and their controls.
#pragma once

#define IDS_PRODUCT_NAME 1  // "Tickerlet": window class name and title
#define IDS_TERMINATOR 2    // empty: its zero length word ends string 1 in place

// The options dialog, template 500, and its tab strip.
#define IDD_OPTIONS 500
#define IDC_OPTIONS_TAB 1040

// The General page, tab "About".
#define IDD_GENERAL_PAGE 118
#define IDC_GENERAL_UNINSTALL 1002
#define IDC_GENERAL_FONT_SIZE 1140

// The item pages, tabs "Item1" to "Item10": slots 0 to 9. The numbers repeat on other
// pages (1141, 1142, 1101 are also Time page controls); each page has its own.
#define IDD_ITEM1_PAGE 119
#define IDC_ITEM1_SOURCE 1141
#define IDC_ITEM1_NAME 1042
#define IDC_ITEM1_CODE 1111
#define IDC_ITEM1_WIDTH 1089
#define IDC_ITEM1_COLUMN 1142
#define IDD_ITEM2_PAGE 120
#define IDC_ITEM2_SOURCE 1043
#define IDC_ITEM2_NAME 1052
#define IDC_ITEM2_CODE 1053
#define IDC_ITEM2_WIDTH 1090
#define IDC_ITEM2_COLUMN 1091
#define IDD_ITEM3_PAGE 121
#define IDC_ITEM3_SOURCE 1044
#define IDC_ITEM3_NAME 1055
#define IDC_ITEM3_CODE 1056
#define IDC_ITEM3_WIDTH 1092
#define IDC_ITEM3_COLUMN 1093
#define IDD_ITEM4_PAGE 122
#define IDC_ITEM4_SOURCE 1045
#define IDC_ITEM4_NAME 1058
#define IDC_ITEM4_CODE 1059
#define IDC_ITEM4_WIDTH 1094
#define IDC_ITEM4_COLUMN 1095
#define IDD_ITEM5_PAGE 123
#define IDC_ITEM5_SOURCE 1046
#define IDC_ITEM5_NAME 1061
#define IDC_ITEM5_CODE 1062
#define IDC_ITEM5_WIDTH 1096
#define IDC_ITEM5_COLUMN 1097
#define IDD_ITEM6_PAGE 124
#define IDC_ITEM6_SOURCE 1047
#define IDC_ITEM6_NAME 1064
#define IDC_ITEM6_CODE 1065
#define IDC_ITEM6_WIDTH 1098
#define IDC_ITEM6_COLUMN 1099
#define IDD_ITEM7_PAGE 125
#define IDC_ITEM7_SOURCE 1048
#define IDC_ITEM7_NAME 1067
#define IDC_ITEM7_CODE 1068
#define IDC_ITEM7_WIDTH 1100
#define IDC_ITEM7_COLUMN 1101
#define IDD_ITEM8_PAGE 126
#define IDC_ITEM8_SOURCE 1049
#define IDC_ITEM8_NAME 1070
#define IDC_ITEM8_CODE 1071
#define IDC_ITEM8_WIDTH 1102
#define IDC_ITEM8_COLUMN 1103
#define IDD_ITEM9_PAGE 127
#define IDC_ITEM9_SOURCE 1050
#define IDC_ITEM9_NAME 1073
#define IDC_ITEM9_CODE 1074
#define IDC_ITEM9_WIDTH 1104
#define IDC_ITEM9_COLUMN 1105
#define IDD_ITEM10_PAGE 128
#define IDC_ITEM10_SOURCE 1051
#define IDC_ITEM10_NAME 1076
#define IDC_ITEM10_CODE 1077
#define IDC_ITEM10_WIDTH 1106
#define IDC_ITEM10_COLUMN 1107

// The Time page, tab "Time".
#define IDD_TIME_PAGE 130
#define IDC_TIME_ENABLE 1101
#define IDC_TIME_START 1140
#define IDC_TIME_END 1141
#define IDC_TIME_PERIOD 1142
