// Pelorim sample game: the first version of the props.
//
// etmain/scripts/ holds a script of the same file name, which hides this one:
// the crate drawn white means this file was read instead.

models/mapobjects/sample/crate/crate
{
	{
		map $whiteimage
	}
}
