// Hosts: the SDL2 window and the headless runner.
