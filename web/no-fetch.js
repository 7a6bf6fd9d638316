// Runs inside the module's own scope. The module is inlined as a data: URL,
// which it decodes itself once fetch is missing; the page's policy refuses
// the fetch it would otherwise try first.
var fetch;
