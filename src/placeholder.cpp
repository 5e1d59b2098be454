// The game library starts here; subsystems add their folders beside this file.
