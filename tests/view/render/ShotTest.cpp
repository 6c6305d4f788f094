// pelorim-cli shot is written next; its tests land with it.
