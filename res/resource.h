// Resource and control ids shared by the resource script and the code.
// The values are fixed: other programs and saved settings refer to them
// (for example the list's width entry is named after control 1000).
#pragma once

// Templates, bitmaps, icon.
#define IDD_MAIN 102
#define IDI_MAIN 153
#define IDD_UPGRADE 161
#define IDB_BACKGROUND 166
#define IDD_WAIT 167
#define IDB_WAIT_BACKGROUND 170

// Main window (template 102).
#define IDC_LIST_DEVICES 1000
#define IDC_SEARCH 1001
#define IDC_TAB_MODIFY 1002
#define IDC_TAB_UPGRADE 1003
#define IDC_MODIFY_IP 1004
#define IDC_IP 1005
#define IDC_NETMASK 1006
#define IDC_GATEWAY 1007
#define IDC_ORIG_IP 1008
#define IDC_DHCP 1009
#define IDC_DNS 1010
#define IDC_CLOSE 1011
#define IDC_TITLE 1012
#define IDC_LABEL_ORIG_IP 1013
#define IDC_LABEL_IP 1014
#define IDC_LABEL_NETMASK 1015
#define IDC_LABEL_GATEWAY 1016
#define IDC_MINIMIZE 1017
#define IDC_LABEL_DNS 1018
#define IDC_LABEL_HTTP_PORT 1019
#define IDC_LABEL_RTSP_PORT 1020
#define IDC_LABEL_MOBILE_PORT 1021
#define IDC_HTTP_PORT 1022
#define IDC_RTSP_PORT 1023
#define IDC_LABEL_PASSWORD 1024
#define IDC_MOBILE_PORT 1025
#define IDC_PASSWORD 1026
#define IDC_LABEL_USERNAME 1027
#define IDC_USERNAME 1028
#define IDC_LABEL_DHCP 1029
#define IDC_OLD_MODIFY 1030
#define IDC_SEARCH_TYPE 1037
#define IDC_VERSION 1038
#define IDC_NEW 1039
#define IDC_OLD 1040
#define IDC_LABEL_MAC 1041
#define IDC_MAC 1042
#define IDC_MULTI_NETMASK 1044
#define IDC_UNUSED_1045 1045
#define IDC_LABEL_MULTI_NETMASK 1047

// Upgrade panel (template 161).
#define IDC_UPG_LABEL_PASSWORD 1024
#define IDC_UPG_LABEL_NOTE 1025
#define IDC_UPG_FILE_PATH 1028
#define IDC_UPG_PROGRESS 1029
#define IDC_UPG_USERNAME 1030
#define IDC_UPG_PASSWORD 1031
#define IDC_UPG_LABEL_FILE 1032
#define IDC_UPG_BROWSE 1033
#define IDC_UPG_LABEL_STATUS 1034
#define IDC_UPG_LABEL_USERNAME 1035
#define IDC_UPG_UPGRADE 1036
#define IDC_UPG_NOTE 1037

// "Search..." wait dialog (template 167).
#define IDC_WAIT_PICTURE 1043
#define IDC_WAIT_CANCEL 1048
#define IDC_WAIT_TEXT 1049
