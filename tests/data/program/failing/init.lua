error("broken start-up script")
