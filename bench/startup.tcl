# startup: an empty script
