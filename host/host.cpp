// Host services: files, network, processes, sound, libraries.
