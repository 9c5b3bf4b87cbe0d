/*
 * Supplies the definitions behind the DECLARE_TREE_REQUEST lines of the request classes.
 */
#include "mero/framework/pane_requests.h"

IMPLEMENT_TREE_REQUEST(CKalenderRequest)
IMPLEMENT_TREE_REQUEST(CCalendarPathRequest)
IMPLEMENT_TREE_REQUEST(CIndexRequest)
