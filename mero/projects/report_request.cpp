/*
 * Holds the out-of-line definitions behind the report interface and its request.
 */
#include "mero/projects/report_request.h"

IBericht::~IBericht() = default;

IMPLEMENT_TREE_REQUEST(CFillReportRequest)
