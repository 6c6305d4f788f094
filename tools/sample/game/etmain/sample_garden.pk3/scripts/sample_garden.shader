// Pelorim sample map "sample_garden": its own materials. The lamp's glass
// has no shader; its image lies in this archive.

models/mapobjects/sample_garden/iron
{
	qer_editorimage models/mapobjects/sample_garden/iron.tga
	{
		map models/mapobjects/sample_garden/iron.tga
		rgbGen identity
	}
	// The reflection comes from the game's archive.
	{
		map models/mapobjects/sample/common/reflection.tga
		tcGen environment
		blendfunc add
	}
}
