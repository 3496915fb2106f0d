-- Program test of the test card: the sample's testcard module (its folder
-- given by QEN_SAMPLE_DIR) saves a screenshot into the user directory.
g_app.setName("Quennith")
g_app.setCompactName("quennith")
if not g_resources.setupUserWriteDir(g_app.getCompactName() .. "/") then
  g_logger.error("Unable to set up the write directory")
end
g_resources.addSearchPath(os.getenv("QEN_SAMPLE_DIR"), true)
g_resources.addSearchPath("/usr/share/fonts/truetype/dejavu", true)
dofile("/modules/testcard/testcard.lua")
